#pragma once
// "Show Details" of the Pressure to Elevation window: the per-file values of one input in a grid,
// modal to that window. "Apply && Close" checks every cell before it stores any.
#include <functional>
#include <string>

#include "processing/pressure_details.h"
#include "ui/forms/show_details_dialog.h"

class TFormShowDetailsPressureToElevation : public TShowDetailsDialog {
  Q_OBJECT
 public:
  TFormShowDetailsPressureToElevation(QWidget* Owner, TPressureModel& Model,
                                      std::int32_t DetailsVar, const std::string& Title,
                                      std::function<void(const std::string&)> SetEdit,
                                      std::function<void()> EditChange);
  void FormShow();
  void StringGridViewDetailsExit();
  void Button1Click();

 private:
  TPressureModel& model_;
  std::int32_t var_;
};
