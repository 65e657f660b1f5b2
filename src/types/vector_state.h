#pragma once

// The upper halves of the processor's vector registers. Code that uses 256- or 512-bit
// instructions and returns without clearing them (Qt's drawing and start-up do) leaves them in use;
// from then on every ordinary SSE instruction of the thread, and of each thread it starts, waits on
// them: libm and our own loops run many times slower. Clearing them costs a few cycles.

// Clears the upper halves of the vector registers (vzeroupper) where the processor has them; does
// nothing elsewhere.
void ClearUpperVectorState();

// Whether the processor tells which of its register states are in use (XGETBV with ECX = 1).
bool UpperVectorStateKnown();
// Whether the upper halves of the vector registers hold values (the AVX or AVX-512 upper state is
// in use); false where UpperVectorStateKnown() is false.
bool UpperVectorStateInUse();
