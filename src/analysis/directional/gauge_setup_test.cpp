/*
 * Checks the widget-free rules of the gauge set-up with small hand-made gauges and channel tables:
 * pair directions, direction ranges, list rows, gauges common to all files, the plan chart's
 * geometry, channel look-up, entry and OK checks, removal by channel and the gauges derived from
 * channel descriptions. Small builder functions fill just the fields a test needs, and the larger
 * rule sets run as tables of cases. The tests share no state, so each can be read and changed
 * alone. Expected geometry is worked out from the axis ranges and not copied from the layout's
 * output.
 */
#include "analysis/directional/gauge_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Channel, type and calibration keep their defaults, as pair directions depend on positions alone.
WaveGaugeRecord At(double x, double y) {
  WaveGaugeRecord g;
  g.XCoord = x;
  g.YCoord = y;
  return g;
}

TEST(GaugeSetup, PairDirectionsAreCountedTogether) {
  // The three pairs 1-2, 1-3 and 2-3 all have slope 1, and arctan 1 is 45 degrees, hence one entry
  // with count 3.
  const auto d = GaugePairDirections({At(0, 0), At(1, 1), At(2, 2)});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_DOUBLE_EQ(d[0].Degrees, 45.0);
  EXPECT_EQ(d[0].Count, 3);
  // A line parallel to the y axis and two gauges at one position draw without fault.
  const auto e = GaugePairDirections({At(0, 0), At(0, 1), At(0, 1)});
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].Degrees, 90.0);
  EXPECT_EQ(e[0].Count, 2);
  EXPECT_TRUE(GaugePairDirections({}).empty());
}

TEST(GaugeSetup, SystemRanges) {
  const double pi = std::numbers::pi;
  // The custom bounds are passed as zeros, so the value can only come from the system's own range.
  EXPECT_EQ(SystemDirectionRanges(1, 0, 0, 0, 0).IncUpper, pi);
  EXPECT_EQ(SystemDirectionRanges(3, 0, 0, 0, 0).IncLower, -pi / 2);
  // System 5 turns the given degrees into radians: 270 / 180 * pi = 1.5 pi.
  EXPECT_DOUBLE_EQ(SystemDirectionRanges(5, -90, 90, 90, 270).ReflUpper, 1.5 * pi);
  // Nonzero bounds are passed on purpose: an unknown system must ignore them.
  EXPECT_EQ(SystemDirectionRanges(0, 1, 2, 3, 4).IncUpper, 0.0);
}

// The values are listed in the record's field order: channel, type, x, y, z, calibration. A change
// of that order must be followed here.
WaveGaugeRecord Gauge(std::int32_t ch, std::int32_t type, double x, double y, double z = 0,
                      const std::string& calib = "1.0*X") {
  return {ch, type, x, y, z, calib};
}

TEST(GaugeSetup, ListRowCells) {
  struct Case {
    WaveGaugeRecord G;
    std::vector<std::string> Cells;
  };
  // The first cell is the gauge number 2 passed in the loop below, not the channel. Types 7 and 12
  // have no short name and still show two digits, a colon and a blank; set-up files take their
  // type from those first two characters.
  const Case cases[] = {
      {Gauge(3, 1, 0.5, -1.25, 0.2, "0.98*X"),
       {"2", "3", "01: pd", "0.5", "-1.25", "0.2", "0.98*X"}},
      {Gauge(12, 0, 1e-20, 100, 0), {"2", "12", "00: eta", "1E-20", "100", "0", "1.0*X"}},
      {Gauge(1, 4, 0, 0), {"2", "1", "04: w", "0", "0", "0", "1.0*X"}},
      {Gauge(1, 7, 0, 0), {"2", "1", "07: ", "0", "0", "0", "1.0*X"}},
      {Gauge(1, 12, 0, 0), {"2", "1", "12: ", "0", "0", "0", "1.0*X"}},
  };
  for (const Case& c : cases) EXPECT_EQ(GaugeRowCells(c.G, 2), c.Cells);
  EXPECT_EQ(kGaugeListColumns.size(), 7u);
}

TEST(GaugeSetup, CommonGaugesNeedAllSixFieldsInEveryFile) {
  const WaveGaugeRecord a = Gauge(2, 0, 0, 0), b = Gauge(3, 1, 1, 0, 0.5), c = Gauge(4, 0, 2, 0);
  // Means the same function as b but is spelled with blanks; functions are compared as text, so
  // the two gauges count as different.
  WaveGaugeRecord bSpelled = b;
  bSpelled.CalibFunction = "1.0 * X";
  // One file: every gauge. Two files in other orders: those equal in both, numbered as in file 1.
  EXPECT_EQ(CommonGauges({{a, b, c}}), (std::vector<std::size_t>{0, 1, 2}));
  // The result follows the order and the indexes of the first file: c comes first in the second
  // file but is still reported as 2, after 0.
  EXPECT_EQ(CommonGauges({{a, b, c}, {c, a}}), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(CommonGauges({{a, b}, {a, bSpelled}}), (std::vector<std::size_t>{0}));
  // A file without gauges leaves nothing in common, however many the others hold.
  EXPECT_TRUE(CommonGauges({{a}, {}}).empty());
  EXPECT_TRUE(CommonGauges({}).empty());
}

TEST(GaugeSetup, PlanLayoutAxesArrowsAndFans) {
  const double pi = std::numbers::pi;
  // No gauges: both axes -0.1..0.1, arrows and fans still drawn.
  TPlanLayout e = GaugePlanLayout({}, SystemDirectionRanges(1, 0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(e.XMin, -0.1);
  EXPECT_DOUBLE_EQ(e.XMax, 0.1);
  EXPECT_DOUBLE_EQ(e.YMin, -0.1);
  EXPECT_DOUBLE_EQ(e.YMax, 0.1);
  EXPECT_EQ(e.IncidentArrows.size(), 6u);
  EXPECT_EQ(e.ReflectedArrows.size(), 6u);
  EXPECT_EQ(e.IncidentCells.size(), 26u * 11u);
  EXPECT_EQ(e.ReflectedCells.size(), 26u * 11u);

  // Gauges over x 0..10, y 0..5: 40 % room at the sides and top, 80 % below.
  TPlanLayout l = GaugePlanLayout({{0, 0}, {10, 5}}, SystemDirectionRanges(5, 30, 150, 210, 330));
  // The x span is 10, so 4 is added on each side. The y span is 5: 40 % gives 2 above (5 + 2 = 7)
  // and 80 % gives 4 below (0 - 4 = -4).
  EXPECT_DOUBLE_EQ(l.XMin, -4);
  EXPECT_DOUBLE_EQ(l.XMax, 14);
  EXPECT_DOUBLE_EQ(l.YMin, -4);
  EXPECT_DOUBLE_EQ(l.YMax, 7);
  // 11 is the height of the y axis, 7 - (-4), so the arrow length is 1.65. The common origin lies
  // 1.2 lengths above the lower edge, at y = -4 + 1.98 = -2.02, and midway in x.
  const double len = 0.15 * 11;
  const TPlanPoint o{5, -4 + 1.2 * len};
  for (int k = 0; k < 6; ++k) {
    const TPlanArrow& a = l.IncidentArrows[k];
    EXPECT_DOUBLE_EQ(a.From.X, o.X);
    EXPECT_DOUBLE_EQ(a.From.Y, o.Y);
    const double deg = std::atan2(a.To.Y - o.Y, a.To.X - o.X) * 180 / pi;
    // The range of 30 to 150 degrees is split into six parts of 20 degrees and each arrow points
    // along the middle of its part, so the first is at 30 + 10 = 40.
    EXPECT_NEAR(deg, 40 + 20 * k, 1e-9);  // 40, 60, ... 140
    EXPECT_NEAR(std::hypot(a.To.X - o.X, a.To.Y - o.Y), len, 1e-12);
  }
  // The outer corner of the last ring of the first sector lies at 0.6 L, angle lo.
  const auto& cell = l.IncidentCells[10];
  EXPECT_NEAR(cell[1].X, o.X + 0.6 * len * std::cos(30 * pi / 180), 1e-12);
  EXPECT_NEAR(cell[1].Y, o.Y + 0.6 * len * std::sin(30 * pi / 180), 1e-12);
  // Corner 0 is the inner one on the same edge. The fan radius is 0.6 * 1.65 = 0.99 in 11 equal
  // rings, so the last ring starts at 0.99 * 10 / 11 = 0.9.
  EXPECT_NEAR(cell[0].X, o.X + 0.6 * len * 10 / 11 * std::cos(30 * pi / 180), 1e-12);
}

// The table is taken by value and moved in, so a braced list can be passed directly. The total is
// set apart from the table's size because some cases need the two to differ.
TDataFileTestParameters FileWith(std::int32_t total, bool timeFirst, ChannelArray channels) {
  TDataFileTestParameters p;
  p.TotalChanNo = total;
  p.FirstColumnTime = timeFirst;
  p.Channel = std::move(channels);
  return p;
}

ChannelRecord Chan(std::int32_t no, const std::string& calib, double x, double y, double z) {
  ChannelRecord c;
  c.ChannelNo = no;
  c.CalibFunction = calib;
  c.XCoord = x;
  c.YCoord = y;
  c.ZCoord = z;
  return c;
}

TEST(GaugeSetup, ChannelLookUpComparesTheChosenFiles) {
  const TDynamicVectorDataFileTestParameters files = {
      FileWith(4, true, {Chan(2, "2*X", 1, 2, 0.3), Chan(3, "3*X", 5, 6, 0)}),
      FileWith(4, true, {Chan(2, "2.5*X", 1, 7, 0.3)}),
      FileWith(4, true, {}),
      // The last of several entries counts; entries past TotalChanNo are not looked at.
      FileWith(1, true, {Chan(1, "", 0, 0, 0), Chan(2, "9*X", 0, 0, 0)}),
      FileWith(4, true, {Chan(2, "1*X", 0, 0, 0), Chan(2, "2*X", 1, 2, 0.3)}),
  };
  // Channel 2 has "2*X" and y 2 in the first file, "2.5*X" and y 7 in the second; x and z are
  // equal. The returned values are those of the first chosen file.
  TChannelLookUp a = LookUpGaugeChannel(files, {0, 1}, 2);
  EXPECT_TRUE(a.FirstHasChannel);
  EXPECT_FALSE(a.CalibAgrees);
  EXPECT_TRUE(a.XAgrees);
  EXPECT_FALSE(a.YAgrees);
  EXPECT_TRUE(a.ZAgrees);
  EXPECT_DOUBLE_EQ(a.XCoord, 1);
  // An empty table counts as an empty function and zeros.
  TChannelLookUp b = LookUpGaugeChannel(files, {2, 3}, 2);
  EXPECT_FALSE(b.FirstHasChannel);
  EXPECT_TRUE(b.CalibAgrees);
  // The last file lists channel 2 twice; only its second entry equals the first file's, so
  // agreement shows that the later entry wins.
  TChannelLookUp c = LookUpGaugeChannel(files, {0, 4}, 2);
  EXPECT_TRUE(c.CalibAgrees && c.XAgrees && c.YAgrees && c.ZAgrees);
  // Only the first file knows channel 3, so "3*X" is compared with an empty function.
  EXPECT_FALSE(LookUpGaugeChannel(files, {0, 2}, 3).CalibAgrees);
}

TEST(GaugeSetup, GaugeEntryChecks) {
  const TDynamicVectorDataFileTestParameters files = {FileWith(8, true, {}),
                                                      FileWith(4, false, {})};
  // The first file holds an eta gauge on channel 2 at (0, 0) and a pd gauge on channel 3 at (1, 0)
  // with height 0.5. The cases below collide with these two or just miss them.
  const WaveGaugeArray setup = {{Gauge(2, 0, 0, 0), Gauge(3, 1, 1, 0, 0.5)}, {Gauge(2, 0, 0, 0)}};
  // MessageStart holds only the beginning of the expected text; left empty it demands that the
  // gauge is accepted. EditNo has one entry per file, not per chosen file.
  struct Case {
    std::vector<std::size_t> Chosen;
    std::vector<std::int32_t> EditNo;
    WaveGaugeRecord G;
    bool CompareZ;
    std::string CalibError;
    std::string MessageStart;
    TGaugeEntryField Focus;
  };
  // The position cases turn on CompareZ: a second pd gauge at (1, 0) passes at height 0.6 and
  // fails at 0.5 when heights count, while a second eta gauge at (0, 0) fails even at 0.7 when
  // they do not. In the edit cases index 1 is the channel 3 gauge, which may keep its own channel
  // and position but may not take channel 2.
  const Case cases[] = {
      // Channel 6 fits file 1 but not file 2: "All" adds it nowhere.
      {{0, 1},
       {},
       Gauge(6, 0, 5, 5),
       false,
       "",
       "Channel number greater",
       TGaugeEntryField::Channel},
      {{0}, {}, Gauge(6, 0, 5, 5), false, "", "", TGaugeEntryField::None},
      {{0},
       {},
       Gauge(1, 0, 5, 5),
       false,
       "",
       "The selected channel is detected as being time",
       TGaugeEntryField::Channel},
      {{1}, {}, Gauge(1, 0, 5, 5), false, "", "", TGaugeEntryField::None},
      {{0},
       {},
       Gauge(5, 0, 5, 5),
       false,
       "bad",
       "Error in calibration function: 1.0*X",
       TGaugeEntryField::Calibration},
      {{0},
       {},
       Gauge(3, 0, 5, 5),
       false,
       "",
       "A gauge that uses this channel",
       TGaugeEntryField::Channel},
      // eta and pd at one position are both accepted; two eta whatever their heights are not.
      {{0}, {}, Gauge(5, 1, 0, 0, 0.2), true, "", "", TGaugeEntryField::None},
      {{0}, {}, Gauge(5, 0, 0, 0, 0.7), false, "", "A gauge of similar type", TGaugeEntryField::X},
      {{0}, {}, Gauge(5, 1, 1, 0, 0.6), true, "", "", TGaugeEntryField::None},
      {{0}, {}, Gauge(5, 1, 1, 0, 0.5), true, "", "A gauge of similar type", TGaugeEntryField::X},
      // Edit mode: the gauge itself passes, another gauge's channel does not.
      {{0}, {1, -1}, Gauge(3, 1, 1, 0, 0.5), true, "", "", TGaugeEntryField::None},
      {{0},
       {1, -1},
       Gauge(2, 1, 1, 0, 0.5),
       true,
       "",
       "A gauge that uses this channel",
       TGaugeEntryField::Channel},
  };
  for (const Case& c : cases) {
    const TGaugeEntryCheck r =
        CheckGaugeEntry(files, setup, c.Chosen, c.EditNo, c.G, c.CompareZ, c.CalibError);
    EXPECT_EQ(r.Message.substr(0, c.MessageStart.size()), c.MessageStart) << r.Message;
    // Needed beside the comparison above, which compares zero characters when no message is
    // expected and would let any message pass.
    EXPECT_EQ(r.Message.empty(), c.MessageStart.empty()) << r.Message;
    EXPECT_EQ(r.Focus, c.Focus) << r.Message;
  }
}

TEST(GaugeSetup, OkChecksAndRemoveByChannel) {
  // The first file has a type 2 gauge too; its one pd gauge is enough to make the layout valid.
  const WaveGaugeArray good = {{Gauge(2, 2, 0, 0), Gauge(3, 1, 1, 0)}, {Gauge(2, 0, 0, 0)}};
  EXPECT_EQ(CheckGaugeSetupForOk(good, {"a.dat", "b.dat"}, 0, 0, 1, 0), "");
  EXPECT_EQ(CheckGaugeSetupForOk(good, {"a.dat", "b.dat"}, 1, 2, 1, 2),
            "The two points specifying the reflection line cannot be identical");
  // The eta gauge of a.dat passes, while b.dat has only a type 2 gauge. The text names b.dat alone
  // although c.dat has no gauges at all.
  const WaveGaugeArray bad = {{Gauge(2, 0, 0, 0)}, {Gauge(2, 2, 0, 0)}, {}};
  EXPECT_EQ(CheckGaugeSetupForOk(bad, {"a.dat", "b.dat", "c.dat"}, 0, 0, 1, 0),
            "Gauge layout not valid for file: b.dat\rMinimum one eta or pd gauge needed.");
  // Channel 3 has another type and position in the second file, so its removal from both shows
  // that the channel number alone decides.
  WaveGaugeArray s = {{Gauge(2, 0, 0, 0), Gauge(3, 0, 1, 0), Gauge(4, 0, 2, 0)},
                      {Gauge(3, 1, 9, 9), Gauge(5, 0, 0, 0)}};
  RemoveGaugesOfChannels(s, {3});
  ASSERT_EQ(s[0].size(), 2u);
  // Channel 4 moves up to index 1: the remaining gauges keep their order.
  EXPECT_EQ(s[0][1].ChannelNo, 4);
  ASSERT_EQ(s[1].size(), 1u);
  EXPECT_EQ(s[1][0].ChannelNo, 5);
}

}  // namespace

// The gauges a generated record's channel table names: each quantity of the 3D analysis with
// its channel, position and calibration; other quantities and plain channel names give none.
TEST(GaugeSetupFromChannelTable, TakesTheQuantitiesAndPositionsTheDescriptionsName) {
  TDataFileTestParameters file;
  // "(ax)" and "(p)" are near misses of "(u)" and "(p+)" and must give no gauge, just like the
  // plain name "Gauge 7". The z values stand only in the descriptions.
  const struct {
    const char* name;
    double x, y;
    const char* calib;
  } channels[] = {
      {"Wave Elevations (eta)  Incident  (X,Y)=(0m,0m)   Noise Level: 0", 0.0, 0.0, "1.00*X"},
      {"Wave Elevations (eta)  Total  (X,Y)=(1.5m,-2m)   Noise Level: 0", 1.5, -2.0, ""},
      {"Particle Velocities in x direction (u)  Total   (X,Y,Z)=(3m,0.5m,-0.3m)   Noise Level: 0",
       3.0, 0.5, "X"},
      {"Particle Accelerations in x direction (ax)  Total", 4.0, 0.0, "X"},
      {"Pressure (p)  Total", 5.0, 0.0, "X"},
      {"Dynamic Pressure (p+)  Reflected   (X,Y,Z)=(6m,1m,bad)   Noise Level: 0", 6.0, 1.0, "X"},
      {"Gauge 7", 7.0, 0.0, "X"},
  };
  for (std::size_t c = 0; c < std::size(channels); ++c) {
    ChannelRecord r;
    // Channels are numbered from 1, so the accepted entries are channels 1, 2, 3 and 6 of seven.
    r.ChannelNo = static_cast<std::int32_t>(c + 1);
    r.ChannelName = channels[c].name;
    r.XCoord = channels[c].x;
    r.YCoord = channels[c].y;
    r.CalibFunction = channels[c].calib;
    file.Channel.push_back(r);
  }
  const WaveGaugeRecordArray g = GaugeSetupFromChannelTable(file);
  ASSERT_EQ(g.size(), 4u);
  // ZCoord is not set above, so -0.3 must have been read from the description, and the unreadable
  // "bad" gives 0. The empty calibration of channel 2 becomes "X". The types are 0 for eta, 1 for
  // p+ and 2 for u.
  const struct {
    std::int32_t channel, type;
    double x, y, z;
    const char* calib;
  } expected[] = {{1, 0, 0.0, 0.0, 0.0, "1.00*X"},
                  {2, 0, 1.5, -2.0, 0.0, "X"},
                  {3, 2, 3.0, 0.5, -0.3, "X"},
                  {6, 1, 6.0, 1.0, 0.0, "X"}};
  for (std::size_t i = 0; i < g.size(); ++i) {
    EXPECT_EQ(g[i].ChannelNo, expected[i].channel) << i;
    EXPECT_EQ(g[i].GaugeType, expected[i].type) << i;
    EXPECT_DOUBLE_EQ(g[i].XCoord, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(g[i].YCoord, expected[i].y) << i;
    EXPECT_DOUBLE_EQ(g[i].ZCoord, expected[i].z) << i;
    EXPECT_EQ(g[i].CalibFunction, expected[i].calib) << i;
  }
  // A file whose channels name no such quantity has no gauge array.
  file.Channel.resize(1);
  // Position and calibration of the former eta channel stay as they were; without a quantity in
  // its name they make no gauge.
  file.Channel[0].ChannelName = "Channel 01";
  EXPECT_TRUE(GaugeSetupFromChannelTable(file).empty());
}
