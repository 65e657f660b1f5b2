// User spectrum tables: any bytes as the file's contents must give a table or a message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "numeric/standard_spectra.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fuzz_spectrum_table_" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TDynamicMatrix table;
  std::string message;
  LoadSpectrumFromFile(file.string(), table, message);
  if (message.empty()) {
    for (double f : {0.0, 0.05, 0.5, 5.0}) (void)UserDefinedSpectrum(f, 1.0, table);
  } else if (!table.empty()) {
    __builtin_trap();  // a failed read must leave no rows
  }
  return 0;
}
