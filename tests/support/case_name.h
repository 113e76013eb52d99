// case_name.h - names parameterised cases after the `name` field of their row.
#ifndef QELVUX_TESTS_CASE_NAME_H
#define QELVUX_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &row) const {
        return std::string(row.param.name);
    }
};

}  // namespace testing_support

#endif  // QELVUX_TESTS_CASE_NAME_H
