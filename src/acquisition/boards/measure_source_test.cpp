#include "acquisition/boards/measure_source.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TCounts {
  int settings = 0, states = 0, data = 0;
  TDXMeasureSourceState last = TDXMeasureSourceState::mssStop;
};

void Watch(TDXMeasureLink& link, TCounts& c) {
  link.OnUpdatedSettings = [&c](TDXMeasureLink*) { ++c.settings; };
  link.OnChangedState = [&c](TDXMeasureLink*, TDXMeasureSourceState s) {
    ++c.states;
    c.last = s;
  };
  link.OnNewData = [&c](TDXMeasureLink*, TDXDescArraySingle&) { ++c.data; };
}

class TTestSource : public TDXMeasureSource {
 public:
  void Run() { SetMeasureSourceState(TDXMeasureSourceState::mssRun); }
  void Changed() { UpdateLinksSettings(); }
};

class TChained : public TDXMLSBase {
 public:
  TDXMeasureSource* GetMeasureSource() const override { return source; }
  void SetMeasureSource(TDXMeasureSource* Value) override { source = Value; }
  TDXMeasureSource* source = nullptr;
};

TEST(MeasureSource, AttachFiresSettingsOnceAndDetachNothing) {
  TTestSource source;
  TDXMeasureLink link;
  TCounts c;
  Watch(link, c);
  link.SetMeasureSource(&source);
  EXPECT_EQ(c.settings, 1);
  link.SetMeasureSource(&source);  // already its source
  EXPECT_EQ(c.settings, 1);
  ASSERT_EQ(source.MeasureLinks().size(), 1u);
  source.Changed();
  source.Run();
  EXPECT_EQ(c.settings, 2);
  EXPECT_EQ(c.states, 1);
  EXPECT_EQ(c.last, TDXMeasureSourceState::mssRun);
  TDXDescArraySingle block;
  link.NewData(block);
  EXPECT_EQ(c.data, 1);
  link.SetMeasureSource(nullptr);
  EXPECT_EQ(c.settings, 2);
  EXPECT_TRUE(source.MeasureLinks().empty());
  link.NewData(block);
  EXPECT_EQ(c.data, 1);
}

TEST(MeasureSource, HarmonizeFlags) {
  TTestSource source;
  TDXMeasureLink a, b;
  EXPECT_FALSE(a.SetHarmonize(true));         // no source
  EXPECT_FALSE(source.GetHarmonizeData(&a));  // not attached: no flag to read
  a.SetMeasureSource(&source);
  b.SetMeasureSource(&source);
  EXPECT_TRUE(b.SetHarmonize(true));
  EXPECT_TRUE(source.GetHarmonizeData(&b));
  EXPECT_FALSE(source.GetHarmonizeData(&a));
  a.SetMeasureSource(nullptr);  // b's flag moves with b
  EXPECT_TRUE(source.GetHarmonizeData(&b));
  EXPECT_FALSE(source.GetHarmonizeData(&a));
}

TEST(MeasureSource, ALinkNeverFeedsItsOwnerThroughAChain) {
  TChained owner;  // a chained source that owns the link
  TChained middle;
  middle.source = &owner;
  TDXMeasureLink link(&owner);
  link.SetMeasureSource(&middle);
  EXPECT_EQ(link.MeasureSource(), nullptr);
  // A loop of chained sources without the owner is refused too, and ends.
  TChained x, y;
  x.source = &y;
  y.source = &x;
  link.SetMeasureSource(&x);
  EXPECT_EQ(link.MeasureSource(), nullptr);
  // A chain that ends at a plain source is fine.
  TTestSource plain;
  middle.source = &plain;
  link.SetMeasureSource(&middle);
  EXPECT_EQ(link.MeasureSource(), &middle);
  link.SetMeasureSource(nullptr);
}

TEST(MeasureSource, DestroyingTheSourceDetachesItsLinks) {
  TDXMeasureLink link;
  TCounts c;
  Watch(link, c);
  {
    TTestSource source;
    link.SetMeasureSource(&source);
    EXPECT_EQ(c.settings, 1);
  }
  EXPECT_EQ(link.MeasureSource(), nullptr);
  EXPECT_EQ(c.settings, 1);
  link.StateNotify(TDXMeasureSourceState::mssRun);
  EXPECT_EQ(c.states, 0);
  // A link destroyed before its source leaves the source's list, and takes its own flag along:
  // the flags of the links left stay theirs.
  TTestSource source;
  TDXMeasureLink kept;
  {
    TDXMeasureLink shortLived;
    shortLived.SetMeasureSource(&source);
    kept.SetMeasureSource(&source);
    ASSERT_TRUE(kept.SetHarmonize(true));
  }
  ASSERT_EQ(source.MeasureLinks(), (std::vector<TDXMeasureLink*>{&kept}));
  EXPECT_TRUE(source.GetHarmonizeData(&kept));
  kept.SetMeasureSource(nullptr);
  EXPECT_TRUE(source.MeasureLinks().empty());
}

}  // namespace
