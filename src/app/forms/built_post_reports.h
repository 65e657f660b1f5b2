#pragma once
// The reports of the program's post-analysis steps: each report kind built with the report
// layout of its analysis component (time series elevations, forces, forces and moments, run-up;
// reflection; 3D wave analysis) from the one file of the step. The program and the tests that
// make real reports take the table and the exporter from here.
#include "automation/reports/post_reports.h"

// Adds the builder of every report kind to Builders.
void RegisterPostReportBuilders(TPostReportBuilders& Builders);

// The table of every report builder, made on first use.
const TPostReportBuilders& BuiltPostReportBuilders();
// The exporter of the program's reports (GUI thread), made on first use.
TGuiPostReportExporter& BuiltPostReportExporter();
