// scrubline-sim: the bike simulation without a window (see harness.h).
#include "harness.h"

#include <cstdio>

int main(int argc, char** argv)
{
    return harness_main(argc, argv, stdout, stderr);
}
