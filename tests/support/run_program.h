#pragma once

// The program runner lives in testkit/, which the benchmark uses too.
#include "testkit/run_program.h"
