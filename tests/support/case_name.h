// SPDX-License-Identifier: Apache-2.0
// case_name.h - names parameterised cases after the `name` field of their row.
#ifndef QELVUX_TESTS_CASE_NAME_H
#define QELVUX_TESTS_CASE_NAME_H

#include <gtest/gtest.h>

#include <string>

namespace qelvux::test {

struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &row) const {
        return std::string(row.param.name);
    }
};

}  // namespace qelvux::test

#endif  // QELVUX_TESTS_CASE_NAME_H
