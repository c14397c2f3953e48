#include "TestEnvironment.h"

// Nothing here opens a window.
int main (int argc, char** argv)
{
    return lumo::test::runAllTests (argc, argv, "lumoverb-test-data");
}
