#pragma once
// Extension of a finite record for filtering through one FFT of the whole record.
//
// A record filtered by multiplying its transform is treated as one period of a periodic signal:
// the jump from its last sample back to its first spreads over the whole output. Instead of
// tapering the record's own ends (which leaves the taper in the result) or cutting it to a fast
// length (which loses samples), the record is kept whole and continued at both ends by its mirror
// image about the end samples (the value continues, and no step is added that a band edge would
// ring with), faded to the mean over the padding; the rest of a fast transform length holds the
// mean. After the inverse transform the
// first N samples are the filtered record.
#include <cstddef>

// Samples of padding at each end for a record of N samples: 2 % of the record, at least 256,
// never more than the record offers for its reflection (N - 2).
std::size_t RecordPadding(std::size_t N);

// The transform length for a record of N samples: the smallest length of prime factors 2, 3 and
// 5 that holds the record and both paddings.
std::size_t ExtendedRecordLength(std::size_t N);

// Writes the record x[0 .. N) less Mean into out[0 .. N), the faded mirror of its end into
// out[N .. N + P), zeros, and the faded mirror of its start into out[F - P .. F) (the
// samples before the first in the transform's circular order). F >= N + 2 P.
void ExtendRecord(const double* x, std::size_t N, double Mean, std::size_t P, double* out,
                  std::size_t F);
