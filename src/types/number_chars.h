#pragma once
// Number texts written into a caller's buffer, for writers that format millions of values. The
// texts are those of number_text.h.

// FloatToStrFixed(value, decimals) written from First on; returns the end of the text, or
// nullptr when it does not fit before Last.
char* FloatToCharsFixed(char* First, char* Last, double value, int decimals);
