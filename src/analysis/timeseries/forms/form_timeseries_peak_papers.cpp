/*
 * Draws the peaks of a force, moment or run-up record on probability paper, with an optional
 * fitted distribution for the min and the max side. The constructor builds the controls and routes
 * the two combo boxes and the refit button into one redraw method. That method takes the stored
 * result of the file and channel selected in the time chart, fills the parameter boxes, reads
 * their texts back and passes points and curves to series the time chart holds. The boxes must
 * therefore be filled before anything is drawn.
 */
#include "analysis/timeseries/forms/form_timeseries_peak_papers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "types/errors.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Bounds-checked access: an index of -1 or one past the end gives nullptr instead of undefined
// behaviour. The pointer refers into v, so it is valid only while v is neither changed nor
// destroyed.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

QLineEdit* ParameterEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit("0", parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  return e;
}

}  // namespace

TFormTimeSeriesPeakPapers::TFormTimeSeriesPeakPapers(TFormTimeSeriesTimeChart* Chart,
                                                     QWidget* Parent)
    : QWidget(Parent), chart_(Chart) {
  GroupBoxPlotPaper = new QGroupBox("Plotting Paper", this);
  ComboBoxPlottingPaper = new QComboBox(GroupBoxPlotPaper);
  ComboBoxPlottingPaper->setObjectName("ComboBoxPlottingPaper");
  // The item index is cast directly to TPlotPaper and is also stored in projects, so the order
  // here must keep matching the enumerators.
  ComboBoxPlottingPaper->addItems({"Exponential", "Weibull", "Gumbel"});
  ComboBoxShowDistribution = new QComboBox(GroupBoxPlotPaper);
  ComboBoxShowDistribution->setObjectName("ComboBoxShowDistribution");
  // Same rule as for the papers: the index becomes a TShownDistribution, with None at index 0.
  ComboBoxShowDistribution->addItems({"None", "Weibull", "Gumbel", "Log-Normal"});
  auto* paper = new QFormLayout(GroupBoxPlotPaper);
  paper->addRow("Plot Paper", ComboBoxPlottingPaper);
  paper->addRow("Show Distribution", ComboBoxShowDistribution);

  GroupBoxFittedDistParameters = new QGroupBox("Fitted Distribution Parameters", this);
  // Builds one side's box. Its parent is GroupBoxFittedDistParameters, so that group must exist
  // before the first call; Qt then deletes the edits and the label along with the box.
  auto side = [&](const char* caption, const char* k, const char* kLabel, const char* a,
                  const char* t) {
    TSideControls c;
    c.Box = new QGroupBox(caption, GroupBoxFittedDistParameters);
    c.K = ParameterEdit(k, c.Box);
    c.A = ParameterEdit(a, c.Box);
    c.Threshold = ParameterEdit(t, c.Box);
    c.KLabel = new QLabel("k", c.Box);
    c.KLabel->setObjectName(kLabel);
    auto* f = new QFormLayout(c.Box);
    f->addRow(c.KLabel, c.K);
    f->addRow("A", c.A);
    f->addRow("B/x' (Threshold for x)", c.Threshold);
    return c;
  };
  min_ = side("Min. Peaks", "EditKParameterminPeaks", "LabelKParameterminPeaks",
              "EditAParameterminPeaks", "EditThresholdxmarkminPeaks");
  max_ = side("Max. Peaks", "EditKParametermaxPeaks", "LabelKParametermaxPeaks",
              "EditAParametermaxPeaks", "EditThresholdxmarkmaxPeaks");
  // The public pointers are second names for the widgets in min_ and max_, not further controls.
  GroupBoxFiitedDistMinPeaks = min_.Box;
  GroupBoxFiitedDistMaxPeaks = max_.Box;
  EditKParameterminPeaks = min_.K;
  EditKParametermaxPeaks = max_.K;
  LabelKParameterminPeaks = min_.KLabel;
  LabelKParametermaxPeaks = max_.KLabel;
  EditAParameterminPeaks = min_.A;
  EditAParametermaxPeaks = max_.A;
  EditThresholdxmarkminPeaks = min_.Threshold;
  EditThresholdxmarkmaxPeaks = max_.Threshold;
  ButtonRefitWeibull = new QPushButton("Refit for given x'", GroupBoxFittedDistParameters);
  ButtonRefitWeibull->setObjectName("ButtonRefitWeibull");
  auto* fitted = new QVBoxLayout(GroupBoxFittedDistParameters);
  fitted->addWidget(min_.Box);
  fitted->addWidget(max_.Box);
  fitted->addWidget(ButtonRefitWeibull);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(GroupBoxPlotPaper);
  v->addWidget(GroupBoxFittedDistParameters);
  // Both groups start hidden. The redraw shows the parameter group when a distribution is chosen;
  // showing the paper group is left to the users of this form.
  GroupBoxPlotPaper->hide();
  GroupBoxFittedDistParameters->hide();

  // The activated signal comes from user choices only, so setCurrentIndex calls, here or when a
  // project is applied, do not trigger a redraw.
  connect(ComboBoxPlottingPaper, qOverload<int>(&QComboBox::activated), this,
          [this] { ComboBoxPlottingPaperChange(false); });
  connect(ComboBoxShowDistribution, qOverload<int>(&QComboBox::activated), this,
          [this] { ComboBoxPlottingPaperChange(false); });
  connect(ButtonRefitWeibull, &QPushButton::clicked, this,
          [this] { ComboBoxPlottingPaperChange(true); });
}

TPeakParameterTexts TFormTimeSeriesPeakPapers::TextsOf(const TSideControls& c) const {
  return {c.K->text().toStdString(), c.A->text().toStdString(), c.Threshold->text().toStdString()};
}

void TFormTimeSeriesPeakPapers::Show(const TSideControls& c, const TPeakParameterTexts& t) {
  c.K->setText(QString::fromStdString(t.K));
  c.A->setText(QString::fromStdString(t.A));
  c.Threshold->setText(QString::fromStdString(t.Threshold));
}

// Works in a fixed order: find the sides, decide which fits are usable, clear the series, fill the
// boxes, draw, scale the axes, then set the final visibility. It can return early when the data
// type has no peaks, the record is absent or a refit fails.
void TFormTimeSeriesPeakPapers::ComboBoxPlottingPaperChange(bool Refit) {
  TFormTimeSeriesTimeChart* ch = chart_;
  // An empty selection has index -1, which is raised to 0 and so counts as the first item.
  const auto paper = static_cast<TPlotPaper>(std::max(0, ComboBoxPlottingPaper->currentIndex()));
  const auto dist =
      static_cast<TShownDistribution>(std::max(0, ComboBoxShowDistribution->currentIndex()));
  ButtonRefitWeibull->setVisible(dist == TShownDistribution::Weibull);

  // The graph, its sides and its series.
  const TTimeSeriesRunModel& M = ch->Owner()->Model;
  const std::int32_t D = M.Choices.DataType;
  // If no file or channel gets set, -1 makes At return nullptr and sides stays as constructed.
  std::int32_t f = -1, c = -1;
  ch->SelectedFileAndChannel(f, c);
  TPeakSides sides;
  TPeakGraph graph = TPeakGraph::Force;
  TChartSeries *minPoints = ch->SeriesMinForce, *maxPoints = ch->SeriesMaxForce;
  if (D == kDataTypeForces) {
    const auto* file = At(M.Results.TimeSeriesAnalysisResultsOutputForceArray, f);
    if (const auto* o = file ? At(*file, c) : nullptr) sides = PeakSidesOfForce(*o);
  } else if (D == kDataTypeForcesAndMoments) {
    const bool moment = ch->ComboBoxTimeDomainGraphType->currentIndex() == 2;
    graph = moment ? TPeakGraph::MomentOfForceMoment : TPeakGraph::ForceOfForceMoment;
    if (moment) {
      minPoints = ch->SeriesMinMoment;
      maxPoints = ch->SeriesMaxMoment;
    }
    // These records are held per file, so the channel c is not used; the graph type decides
    // between force and moment.
    if (const auto* o = At(M.Results.TimeSeriesAnalysisResultsOutputForceMomentArray, f))
      sides = PeakSidesOfForceMoment(*o, moment);
  } else if (D == kDataTypeRunUpDown) {
    graph = TPeakGraph::RunUpDown;
    minPoints = ch->SeriesLineRundown;
    maxPoints = ch->SeriesLineRunup;
    const auto* file = At(M.Results.TimeSeriesAnalysisResultsOutputRunUpDownArray, f);
    if (const auto* o = file ? At(*file, c) : nullptr) sides = PeakSidesOfRunUpDown(*o);
  } else {
    return;
  }
  TChartSeries* curves[2] = {ch->Series1, ch->Series2};
  auto hideCurve = [](TChartSeries* s) {
    s->SetActive(false);
    s->SetShowInLegend(false);
  };

  if (!sides.Ok) {
    // Without a record, these choices are reset to the first items after a message. Log-Normal on
    // Exponential paper does not meet the condition and goes on to clear the graph silently.
    if (dist == TShownDistribution::Weibull || dist == TShownDistribution::Gumbel ||
        paper != TPlotPaper::Exponential) {
      UiPrompt().Tell(kNeedRecalculate, TPromptKind::Information);
      ComboBoxPlottingPaper->setCurrentIndex(0);
      ComboBoxShowDistribution->setCurrentIndex(0);
      for (TChartSeries* s : curves) hideCurve(s);
      ch->ChartTimeDomain->Refresh();
      return;
    }
    // An older record set without this entry: the graph stays empty.
    for (TChartSeries* s : {minPoints, maxPoints, curves[0], curves[1]}) s->Clear();
    ch->ChartTimeDomain->Refresh();
    return;
  }
  // In all the two-element arrays, index 0 is the min side and index 1 the max side.
  TPeakSide* side[2] = {&sides.MinSide, &sides.MaxSide};
  TSideControls* boxes[2] = {&min_, &max_};
  TChartSeries* points[2] = {minPoints, maxPoints};

  // Usable fits and the messages about failed stored fits.
  bool usable[2] = {false, false};
  // The order matters: on Weibull paper with Gumbel shown, the Weibull result is set first and
  // then overwritten by the Gumbel one. Log-Normal starts as usable and is decided later, when its
  // parameters are computed.
  if (dist == TShownDistribution::Weibull || paper == TPlotPaper::Weibull)
    for (int s = 0; s < 2; ++s) usable[s] = !side[s]->Fits.WeibullFailed;
  if (dist == TShownDistribution::Gumbel)
    for (int s = 0; s < 2; ++s) usable[s] = !side[s]->Fits.GumbelFailed;
  if (dist == TShownDistribution::LogNormal) usable[0] = usable[1] = true;
  for (const std::string& m : FailedFitMessages(
           paper, dist, sides.MinSide.Fits.WeibullFailed, sides.MaxSide.Fits.WeibullFailed,
           sides.MinSide.Fits.GumbelFailed, sides.MaxSide.Fits.GumbelFailed))
    UiPrompt().Tell(m, TPromptKind::Information);

  // Legend: a curve the user switched off stays off while its fit is usable.
  for (int s = 0; s < 2; ++s) {
    if (dist == TShownDistribution::None) {
      hideCurve(curves[s]);
    } else if (!curves[s]->ShowInLegend()) {
      curves[s]->SetActive(usable[s]);
      curves[s]->SetShowInLegend(curves[s]->Active());
    }
  }
  // Clears the series of all the graph types, not just the current one, so that no points remain
  // from a graph shown earlier.
  for (TChartSeries* s :
       {ch->SeriesMinForce, ch->SeriesMaxForce, ch->SeriesMinMoment, ch->SeriesMaxMoment,
        ch->SeriesLineRundown, ch->SeriesLineRunup, curves[0], curves[1]})
    s->Clear();

  // Parameter boxes.
  const bool weibull = dist == TShownDistribution::Weibull;
  GroupBoxFittedDistParameters->setVisible(dist != TShownDistribution::None);
  // Only Weibull shows k and accepts a typed threshold, which is the input of the refit.
  for (TSideControls* b : boxes) {
    b->Threshold->setReadOnly(!weibull);
    b->K->setVisible(weibull);
    b->KLabel->setVisible(weibull);
  }
  if (weibull && Refit) {
    for (int s = 0; s < 2; ++s) {
      std::optional<TPeakParameterTexts> r;
      try {
        // Two kinds of failure end the redraw: an exception with its own message, and an empty
        // result with the general one. The min side is shown before the max side is tried, so it
        // keeps its new texts if the max side fails.
        r = RefitWeibull(*side[s], TextsOf(*boxes[s]));
      } catch (const EMarelogError& e) {
        UiPrompt().Tell(e.what(), TPromptKind::Error);
        ch->ChartTimeDomain->Refresh();
        return;
      }
      if (!r) {
        UiPrompt().Tell(kRefitWeibullFailed, TPromptKind::Error);
        ch->ChartTimeDomain->Refresh();
        return;
      }
      Show(*boxes[s], *r);
    }
  } else if (weibull || dist == TShownDistribution::Gumbel) {
    for (int s = 0; s < 2; ++s)
      Show(*boxes[s], StoredParameterTexts(*side[s], dist, TextsOf(*boxes[s])));
  } else if (dist == TShownDistribution::LogNormal) {
    for (int s = 0; s < 2; ++s) {
      // Computed from the peak magnitudes on each redraw, not taken from a stored fit. With no
      // value, the side becomes unusable and its box and curve are hidden below.
      const auto p = LogNormalParameters(side[s]->Magnitudes);
      usable[s] = p.has_value();
      if (p) Show(*boxes[s], LogNormalParameterTexts(*side[s], *p, TextsOf(*boxes[s])));
    }
  }

  // Points and curves, min side first.
  for (int s = 0; s < 2; ++s) {
    // The curve is drawn from the texts in the boxes, so it follows what the user sees, whether
    // stored, computed or refitted.
    const TPeakParameters shown = ReadBackParameters(*side[s], TextsOf(*boxes[s]));
    const double shift = WeibullPaperShift(*side[s], dist, shown);
    // Points and curve get the same shift, which keeps them comparable on the paper.
    TXYSeries p = PeakPaperPoints(*side[s], paper, shift);
    points[s]->SetData(std::move(p.x), std::move(p.y));
    if (usable[s] && dist != TShownDistribution::None) {
      TXYSeries curve = FittedCurvePoints(*side[s], paper, dist, shown, shift);
      curves[s]->SetData(std::move(curve.x), std::move(curve.y));
    }
  }

  // Axes.
  const TPeakPaperAxes axes = PeakPaperAxes(paper, graph);
  TMarelogChart* chart = ch->ChartTimeDomain;
  TMarelogChart::SetAxisTitle(chart->LeftAxis(), axes.Left);
  TMarelogChart::SetAxisTitle(chart->BottomAxis(), axes.Bottom);
  TMarelogChart::SetAxisLogarithmic(chart->LeftAxis(), axes.LeftLogarithmic);
  TMarelogChart::SetAxisLogarithmic(chart->BottomAxis(), axes.BottomLogarithmic);
  // Scaling needs the new data and the axis types set above. A fixed left range must come
  // afterwards, or the rescale would replace it.
  chart->RescaleToSeries();
  if (axes.LeftFixed) chart->LeftAxis()->setRange(axes.LeftMin, axes.LeftMax);
  ch->ChartTimeDomainGetNextAxisLabel(chart->LeftAxis());

  // Final visibility.
  if (!usable[0] && !usable[1]) GroupBoxFittedDistParameters->hide();
  min_.Box->setVisible(usable[0]);
  max_.Box->setVisible(usable[1]);
  for (int s = 0; s < 2; ++s)
    if (!usable[s]) hideCurve(curves[s]);
  chart->Refresh();
}
