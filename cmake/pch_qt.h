// Precompiled for the forms libraries: the Qt modules they use and QCustomPlot, with the standard
// headers that nearly every file includes. Sources still include what they use.
#include <qcustomplot.h>

#include <QtNetwork>
#include <QtPrintSupport>
#include <QtWidgets>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
