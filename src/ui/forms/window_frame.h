#pragma once
// Closing a component window from its own keys.
class QWidget;

// Closes the frame that holds Form through its normal close path (the save question included):
// its sub-window inside the main window's MDI area, else the window Form stands in. The main
// window around the MDI area is never closed from here.
void CloseWindowFrame(QWidget* Form);
