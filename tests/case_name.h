// The name of a parameterised test's case: the name field of its record, so
// that the test is named by words (GoogleTest's default is the index, and
// printing the record names it by its bytes).
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace test {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return std::string(info.param.name);
    }
};

}  // namespace test
