#pragma once
// `roadbound demo --screenshots DIR`: pictures of the menu, the level selection and a driving
// view, each drawn by a child `roadbound play --script` process, so the demo itself opens no
// window. With no display, the child runs under xvfb-run when it is installed.

#include <string>

#include "app/sim_runner.h"

namespace rb {

// 0 when every picture was saved; 1, with the reason on standard error, otherwise.
int save_demo_pictures(const std::string& dir, const SimOptions& sim);

}  // namespace rb
