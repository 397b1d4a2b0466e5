#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Every program the tests start runs as for a user who has set up no data folder: the
  // developer's own settings file and QB_DATA are not seen.
  setenv("XDG_CONFIG_HOME", "/nonexistent/quillonderbrook-tests", 1);
  unsetenv("QB_DATA");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
