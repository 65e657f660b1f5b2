/*
 * Derives display data from wave gauge layouts and checks them: pair directions, list rows, gauges
 * common to several files, a plan drawing, and messages for entries that cannot be accepted. A
 * setup holds one gauge array per file, and the lists named Chosen hold file indexes into it.
 * Ranges in the form SystemDirectionRanges returns feed GaugePlanLayout, which turns them into
 * arrows and cells. CheckGaugeEntry tests one gauge against the existing ones,
 * CheckGaugeSetupForOk the setup as a whole. Apart from RemoveGaugesOfChannels, which edits the
 * setup in place, the functions return new values and leave their arguments alone.
 */
#include "analysis/directional/gauge_setup.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "types/number_text.h"

// Visits each pair once and counts pairs of equal direction, in order of first appearance. Gauges
// at x = 0, 1 and 2 on the x axis give one entry of 0 degrees with count 3.
std::vector<TPairDirection> GaugePairDirections(const WaveGaugeRecordArray& Gauges) {
  std::vector<TPairDirection> out;
  for (std::size_t l = 0; l < Gauges.size(); ++l) {
    for (std::size_t m = l + 1; m < Gauges.size(); ++m) {
      const double dx = Gauges[m].XCoord - Gauges[l].XCoord;
      const double dy = Gauges[m].YCoord - Gauges[l].YCoord;
      // Two gauges at one point have no direction; without this test they would be counted as 90
      // degrees by the next line.
      if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0 && dy == 0.0)) continue;
      // atan gives the slope of the connecting line regardless of which gauge comes first. The
      // vertical case is set apart because dy / 0 would give +90 or -90 depending on the sign of
      // dy, splitting one direction into two.
      const double d = dx == 0.0 ? 90.0 : std::atan(dy / dx) * 180.0 / std::numbers::pi;
      bool found = false;
      for (TPairDirection& p : out) {
        if (p.Degrees == d) {
          ++p.Count;
          found = true;
          break;
        }
      }
      if (!found) out.push_back({d, 1});
    }
  }
  return out;
}

// Uses the same half circles as GetDirectionRanges in gauge_geometry.cpp, so a change to a system
// has to be made in both. The order is incident lower and upper, then reflected lower and upper.
TDirectionRanges SystemDirectionRanges(std::int32_t System, double IncLowerDeg, double IncUpperDeg,
                                       double ReflLowerDeg, double ReflUpperDeg) {
  const double pi = std::numbers::pi;
  switch (System) {
    case 1:
      return {0, pi, pi, 2 * pi};
    case 2:
      return {pi, 2 * pi, 0, pi};
    case 3:
      return {-pi / 2, pi / 2, pi / 2, 3 * pi / 2};
    case 4:
      return {pi / 2, 3 * pi / 2, -pi / 2, pi / 2};
    case 5: {
      const double k = pi / 180.0;
      return {IncLowerDeg * k, IncUpperDeg * k, ReflLowerDeg * k, ReflUpperDeg * k};
    }
    default:
      return {};
  }
}

// The order must match the cells that GaugeRowCells returns, since the two are linked by position
// alone.
const std::vector<std::string> kGaugeListColumns = {
    "Gauge No.", "Column No.", "Gauge type", "x [m]", "y [m]", "z+h [m]", "Calib. Fct."};

std::vector<std::string> GaugeRowCells(const WaveGaugeRecord& Gauge, std::int32_t GaugeNo) {
  std::string type = IntToStr(Gauge.GaugeType);
  // Pads the type to two digits, so type 3 is shown as "03: " followed by its name.
  if (Gauge.GaugeType < 10) type = "0" + type;
  return {IntToStr(GaugeNo),
          IntToStr(Gauge.ChannelNo),
          type + ": " + GaugeTypeToStr(Gauge.GaugeType),
          FloatToStrGeneral(Gauge.XCoord),
          FloatToStrGeneral(Gauge.YCoord),
          FloatToStrGeneral(Gauge.ZCoord),
          Gauge.CalibFunction};
}

namespace {

// All six fields must match exactly; coordinates that differ by a rounding error make two
// different gauges.
bool SameGauge(const WaveGaugeRecord& a, const WaveGaugeRecord& b) {
  return a.ChannelNo == b.ChannelNo && a.GaugeType == b.GaugeType && a.XCoord == b.XCoord &&
         a.YCoord == b.YCoord && a.ZCoord == b.ZCoord && a.CalibFunction == b.CalibFunction;
}

}  // namespace

// Returns indexes into the first file's array of the gauges that each file contains; their
// position in the other files may differ. A file without gauges therefore makes the result empty,
// and a single file gives back its own gauges.
std::vector<std::size_t> CommonGauges(const WaveGaugeArray& Setup) {
  std::vector<std::size_t> out;
  if (Setup.empty()) return out;
  for (std::size_t g = 0; g < Setup[0].size(); ++g) {
    bool common = true;
    for (const WaveGaugeRecordArray& file : Setup) {
      bool found = false;
      for (const WaveGaugeRecord& other : file) {
        if (SameGauge(Setup[0][g], other)) {
          found = true;
          break;
        }
      }
      if (!found) {
        common = false;
        break;
      }
    }
    if (common) out.push_back(g);
  }
  return out;
}

// Finds the box around the gauges, adds margins, and places the direction arrows and fans below
// them. Gauges spanning x 0 to 2 and y 0 to 1 give a plan from -0.8 to 2.8 and from -0.8 to 1.4,
// an arrow length of 0.33 and the arrow origin at (1.0, -0.404).
TPlanLayout GaugePlanLayout(const std::vector<TPlanPoint>& Gauges, const TDirectionRanges& Ranges) {
  TPlanLayout out;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  for (std::size_t i = 0; i < Gauges.size(); ++i) {
    const TPlanPoint& p = Gauges[i];
    // The first gauge sets the box, because starting from 0 would stretch it to the origin for an
    // array far away. Without gauges it stays at zero.
    if (i == 0) {
      xmin = xmax = p.X;
      ymin = ymax = p.Y;
    } else {
      xmin = std::min(xmin, p.X);
      xmax = std::max(xmax, p.X);
      ymin = std::min(ymin, p.Y);
      ymax = std::max(ymax, p.Y);
    }
  }
  const double dx = xmax - xmin, dy = ymax - ymin;
  out.XMin = xmin - 0.4 * dx;
  out.XMax = xmax + 0.4 * dx;
  // The larger margin below makes room for the arrows. They reach at most 2.2 lengths, 0.726 of
  // dy, above the lower edge, which keeps them under the lowest gauge at 0.8 of dy.
  out.YMin = ymin - 0.8 * dy;
  out.YMax = ymax + 0.4 * dy;
  // A zero extent has zero margins, so a fixed 0.1 on either side keeps the plan from having no
  // width; the height is treated likewise.
  if (xmin == xmax) {
    out.XMin -= 0.1;
    out.XMax += 0.1;
  }
  if (ymin == ymax) {
    out.YMin -= 0.1;
    out.YMax += 0.1;
  }
  const double len = 0.15 * (out.YMax - out.YMin);
  const TPlanPoint o{(out.XMin + out.XMax) / 2, out.YMin + 1.2 * len};
  auto polar = [&o](double r, double theta) {
    return TPlanPoint{o.X + r * std::cos(theta), o.Y + r * std::sin(theta)};
  };
  auto arrows = [&](double lo, double hi, std::vector<TPlanArrow>& dest) {
    for (int k = 0; k < 6; ++k) {
      // The half step puts each arrow in the middle of one of six equal sectors: 0 to 180 degrees
      // gives 15, 45, 75, 105, 135 and 165, so none lies on a bound.
      const double theta = lo + (hi - lo) * (k + 0.5) / 6.0;
      dest.push_back({o, polar(len, theta)});
    }
  };
  // Divides the sector into 26 by 11 four-cornered cells, out to 0.6 of the arrow length. The
  // cells at the centre have r0 = 0, so two of their corners coincide.
  auto fan = [&](double lo, double hi, std::vector<std::vector<TPlanPoint>>& dest) {
    constexpr int kSectors = 26, kRings = 11;
    dest.reserve(kSectors * kRings);
    for (int k = 0; k < kSectors; ++k) {
      const double t0 = lo + k * (hi - lo) / kSectors;
      const double t1 = lo + (k + 1) * (hi - lo) / kSectors;
      for (int i = 0; i < kRings; ++i) {
        // The multiplication starts with a double, so dividing by the integer ring count does not
        // truncate.
        const double r0 = 0.6 * len * i / kRings, r1 = 0.6 * len * (i + 1) / kRings;
        dest.push_back({polar(r0, t0), polar(r1, t0), polar(r1, t1), polar(r0, t1)});
      }
    }
  };
  arrows(Ranges.IncLower, Ranges.IncUpper, out.IncidentArrows);
  arrows(Ranges.ReflLower, Ranges.ReflUpper, out.ReflectedArrows);
  fan(Ranges.IncLower, Ranges.IncUpper, out.IncidentCells);
  fan(Ranges.ReflLower, Ranges.ReflUpper, out.ReflectedCells);
  return out;
}

// Compares the table entry of one channel across the chosen files. The first usable file supplies
// the values, and the others only decide whether each value agrees.
TChannelLookUp LookUpGaugeChannel(const TDynamicVectorDataFileTestParameters& Files,
                                  const std::vector<std::size_t>& Chosen, std::int32_t Channel) {
  TChannelLookUp out;
  bool first = true;
  for (std::size_t f : Chosen) {
    // Indexes beyond the file list are passed over, so the reference is the first valid file and
    // not necessarily the first chosen one.
    if (f >= Files.size()) continue;
    const ChannelArray& table = Files[f].Channel;
    // Limits the search to rows that both exist and are counted as channels; a negative channel
    // count becomes 0.
    const std::size_t n =
        std::min(table.size(), static_cast<std::size_t>(std::max(Files[f].TotalChanNo, 0)));
    const ChannelRecord* hit = nullptr;
    for (std::size_t c = 0; c < n; ++c) {
      // The search goes on after a match, so the last row with this number is the one used.
      if (table[c].ChannelNo == Channel) hit = &table[c];
    }
    // A file without the channel takes part with empty text and zeros. If the first file has x =
    // 1.5 and the second lacks the channel, XAgrees becomes false.
    const std::string calib = hit ? hit->CalibFunction : std::string();
    const double x = hit ? hit->XCoord : 0.0, y = hit ? hit->YCoord : 0.0,
                 z = hit ? hit->ZCoord : 0.0;
    if (first) {
      out.FirstHasChannel = hit != nullptr;
      out.CalibFunction = calib;
      out.XCoord = x;
      out.YCoord = y;
      out.ZCoord = z;
      first = false;
    } else {
      // Combined with the earlier result, so one disagreeing file is not cancelled by a later one
      // that agrees.
      out.CalibAgrees = out.CalibAgrees && calib == out.CalibFunction;
      out.XAgrees = out.XAgrees && x == out.XCoord;
      out.YAgrees = out.YAgrees && y == out.YCoord;
      out.ZAgrees = out.ZAgrees && z == out.ZCoord;
    }
  }
  return out;
}

// Runs each check over the chosen files before moving to the next, so the order of the blocks
// decides which message appears when several apply. The returned field names the input at fault,
// and a default result means no objection.
TGaugeEntryCheck CheckGaugeEntry(const TDynamicVectorDataFileTestParameters& Files,
                                 const WaveGaugeArray& Setup,
                                 const std::vector<std::size_t>& Chosen,
                                 const std::vector<std::int32_t>& EditGaugeNo,
                                 const WaveGaugeRecord& Gauge, bool CompareZ,
                                 const std::string& CalibError) {
  using K = TPromptKind;
  for (std::size_t f : Chosen) {
    if (f < Files.size() && Gauge.ChannelNo > Files[f].TotalChanNo) {
      return {"Channel number greater than the total channel number in the datafile", K::Warning,
              TGaugeEntryField::Channel};
    }
  }
  for (std::size_t f : Chosen) {
    // Channel 1 is refused just for files whose first column was detected as time.
    if (f < Files.size() && Gauge.ChannelNo == 1 && Files[f].FirstColumnTime) {
      return {"The selected channel is detected as being time. First channel in file is number 2.",
              K::Warning, TGaugeEntryField::Channel};
    }
  }
  if (!CalibError.empty()) {
    // The message quotes the function as entered; CalibError itself serves only as the sign that
    // there was an error.
    return {"Error in calibration function: " + Gauge.CalibFunction, K::Information,
            TGaugeEntryField::Calibration};
  }
  // Leaves out the gauge being edited, which would otherwise clash with itself. EditGaugeNo is
  // indexed by file: {2, -1} skips gauge index 2 in file 0 and nothing in file 1, and a missing
  // entry skips nothing.
  auto skipped = [&](std::size_t f, std::size_t g) {
    return f < EditGaugeNo.size() && EditGaugeNo[f] >= 0 &&
           static_cast<std::size_t>(EditGaugeNo[f]) == g;
  };
  for (std::size_t f : Chosen) {
    if (f >= Setup.size()) continue;
    for (std::size_t g = 0; g < Setup[f].size(); ++g) {
      if (!skipped(f, g) && Setup[f][g].ChannelNo == Gauge.ChannelNo) {
        return {
            "A gauge that uses this channel is already added. Please select a channel not "
            "already in the list.",
            K::Warning, TGaugeEntryField::Channel};
      }
    }
  }
  for (std::size_t f : Chosen) {
    if (f >= Setup.size()) continue;
    for (std::size_t g = 0; g < Setup[f].size(); ++g) {
      const WaveGaugeRecord& o = Setup[f][g];
      // Gauges of different types may share a position, as u and v gauges do. Height takes part
      // when CompareZ is set; otherwise two gauges above one another count as the same position.
      if (!skipped(f, g) && o.GaugeType == Gauge.GaugeType && o.XCoord == Gauge.XCoord &&
          o.YCoord == Gauge.YCoord && (!CompareZ || o.ZCoord == Gauge.ZCoord)) {
        return {
            "A gauge of similar type with this position is already added. Please select a "
            "position not used by any of the existing gauges.",
            K::Warning, TGaugeEntryField::X};
      }
    }
  }
  return {};
}

// Returns the first objection, or empty text. Each file needs a gauge of type 0 or 1, so a file
// with velocity gauges alone, or with none, is refused.
std::string CheckGaugeSetupForOk(const WaveGaugeArray& Setup,
                                 const std::vector<std::string>& PageCaptions, double X1, double Y1,
                                 double X2, double Y2) {
  if (X1 == X2 && Y1 == Y2)
    return "The two points specifying the reflection line cannot be identical";
  for (std::size_t f = 0; f < Setup.size(); ++f) {
    bool ok = false;
    for (const WaveGaugeRecord& g : Setup[f]) ok = ok || g.GaugeType == 0 || g.GaugeType == 1;
    if (!ok) {
      // With fewer captions than files the message is still given, with a blank name.
      const std::string caption = f < PageCaptions.size() ? PageCaptions[f] : std::string();
      return "Gauge layout not valid for file: " + caption +
             "\rMinimum one eta or pd gauge needed.";
    }
  }
  return {};
}

// The remaining gauges keep their order but move up, so gauge indexes held from before the call no
// longer fit.
void RemoveGaugesOfChannels(WaveGaugeArray& Setup, const std::vector<std::int32_t>& Channels) {
  for (WaveGaugeRecordArray& file : Setup) {
    std::erase_if(file, [&](const WaveGaugeRecord& g) {
      return std::find(Channels.begin(), Channels.end(), g.ChannelNo) != Channels.end();
    });
  }
}

// Makes a gauge of each channel whose name contains one of the quantity marks and skips the rest.
// A name with several marks takes the type that comes first in the table, not first in the name.
WaveGaugeRecordArray GaugeSetupFromChannelTable(const TDataFileTestParameters& File) {
  // The quantity marks of the generated records' channel descriptions and their gauge types.
  static const std::pair<const char*, std::int32_t> kMarks[] = {
      {"(eta)", 0}, {"(p+)", 1}, {"(u)", 2}, {"(v)", 3}, {"(w)", 4}};
  WaveGaugeRecordArray gauges;
  for (std::size_t c = 0; c < File.Channel.size(); ++c) {
    const ChannelRecord& ch = File.Channel[c];
    std::int32_t type = -1;
    for (const auto& [mark, t] : kMarks)
      if (ch.ChannelName.find(mark) != std::string::npos) {
        type = t;
        break;
      }
    if (type < 0) continue;
    WaveGaugeRecord g;
    // A channel without a positive number gets its place in the table counted from 1, so index 4
    // becomes channel 5.
    g.ChannelNo = ch.ChannelNo > 0 ? ch.ChannelNo : static_cast<std::int32_t>(c + 1);
    g.GaugeType = type;
    g.XCoord = ch.XCoord;
    g.YCoord = ch.YCoord;
    g.ZCoord = ch.ZCoord;
    // A generated record gives the depth below the still water level in the description only:
    // "(X,Y,Z)=(1.5m,0m,-0.3m)".
    const std::size_t at = ch.ChannelName.find("(X,Y,Z)=(");
    if (at != std::string::npos) {
      // Nine is the length of the text searched for, so the rest begins at the first number.
      std::string rest = ch.ChannelName.substr(at + 9);
      double xyz[3] = {0, 0, 0};
      int read = 0;
      // Each turn reads up to the next "m". From "1.5m,0m,-0.3m)" it takes 1.5, 0 and -0.3 and
      // ends with read = 3; a missing or unreadable number stops it earlier.
      for (; read < 3; ++read) {
        const std::size_t end = rest.find('m');
        if (end == std::string::npos) break;
        const std::optional<double> v = TryStrToFloat(rest.substr(0, end));
        if (!v || !std::isfinite(*v)) break;
        xyz[read] = *v;
        // Limited to the length of the text, because substr throws for a start beyond the end,
        // which happens when the text stops right after "m".
        rest = rest.substr(std::min(rest.size(), end + 2));  // past "m," or "m)"
      }
      // Just the height is taken over, and only when the three numbers were read; otherwise the
      // channel table's value stands. X and Y come from the table in either case.
      if (read == 3) g.ZCoord = xyz[2];
    }
    // An empty calibration function is replaced by "X", so each gauge made here carries a function
    // text.
    g.CalibFunction = ch.CalibFunction.empty() ? std::string("X") : ch.CalibFunction;
    gauges.push_back(g);
  }
  return gauges;
}
