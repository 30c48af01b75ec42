// Finishing a run, as every program does it: placeholder replaced below.
#include "finish/finish_run.h"

#include <gtest/gtest.h>
