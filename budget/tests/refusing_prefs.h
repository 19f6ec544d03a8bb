#pragma once
// Budget preferences over the fixture's store whose writes fail while `refuse` is set.

#include <stdexcept>
#include <string>
#include <utility>

#include "budget/app/budget_prefs.h"

namespace budgettest {

class RefusingPrefs : public budget::SharedPreferencesBudgetPrefs {
public:
    using SharedPreferencesBudgetPrefs::SharedPreferencesBudgetPrefs;
    QCoro::Task<> setString(std::string key, std::string value) override {
        if (refuse) throw std::runtime_error("the preferences file could not be written");
        co_await SharedPreferencesBudgetPrefs::setString(std::move(key), std::move(value));
    }
    bool refuse = false;
};

}  // namespace budgettest
