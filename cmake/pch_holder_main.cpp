// Entry point of the executables that only hold the test programs' precompiled headers.
int main() { return 0; }
