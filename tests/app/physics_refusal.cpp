// Put in front of the physics library (LD_PRELOAD) when a test starts the
// game as it would start on a machine whose physics library cannot be
// initialised: the library's own start-up call answers "failed".
extern "C" __attribute__((visibility("default"))) int dInitODE2(unsigned int)
{
    return 0;
}
