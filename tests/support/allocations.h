#pragma once
// How many times this thread has asked operator new so far. The client tests'
// program replaces operator new once (tests/client/steady_frame_test.cpp), so a
// test there measures a stretch by the difference.
namespace dwtest {
long long allocationsSoFar();
}  // namespace dwtest
