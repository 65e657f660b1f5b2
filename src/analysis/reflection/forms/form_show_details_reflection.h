#pragma once
// "Show Details": the per-file values of one input of the Reflection Analysis window in a grid,
// modal to that window. "Apply && Close" checks every cell before it stores any.
#include <functional>
#include <string>

#include "analysis/reflection/reflection_inputs.h"
#include "ui/forms/show_details_dialog.h"

class TFormShowDetailsReflection : public TShowDetailsDialog {
  Q_OBJECT
 public:
  // SetEdit: shows the summary text in the input's edit; EditChange: the owner's input-changed
  // handler, called when a value changed.
  TFormShowDetailsReflection(QWidget* Owner, TReflectionInputs& Inputs, std::int32_t DetailsVar,
                             std::int32_t DetailsTag, const std::string& Title,
                             std::function<void(const std::string&)> SetEdit,
                             std::function<void()> EditChange);

  void FormShow();
  void StringGridViewDetailsExit();
  void Button1Click();

 private:
  TReflectionInputs& inputs_;
  std::int32_t var_, tag_;
};
