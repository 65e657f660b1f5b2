#pragma once
// The legend of a chart in a row of its own below the plot, where it covers no data.
class TMarelogChart;

// Moves the legend out of the plot below it; its entries fill Columns per line.
void PlaceLegendBelowPlot(TMarelogChart* Chart, int Columns);
