// The storage library checked on Linux: the CSV writer of the report export, one row through a file.

#include <fstream>
#include <sstream>

#include "platform/private_temp.h"
#include "storage/report_export.h"
#include "storage/selftest_checks.h"

namespace velmora {

const char* platform_module_name() {
    return "csv";
}

bool platform_module_works() {
    const std::string row = csv_row({"selftest", "ok, \"quoted\"", "=1+1"});
    RemoveOnExit file(create_private_temp_file(".csv", row));
    std::ifstream in(file.path(), std::ios::binary);
    std::ostringstream back;
    back << in.rdbuf();
    return in.good() && back.str() == row;
}

}  // namespace velmora
