// Holds the precompiled headers that the test programs share; never run.
int main() { return 0; }
