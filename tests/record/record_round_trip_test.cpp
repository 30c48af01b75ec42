#include "record/record_reader.h"

#include <gtest/gtest.h>
