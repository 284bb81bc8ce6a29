// PinLocalTimeZone: the system's zone named once, a zone of the user's own left alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_time.h"

namespace eb {
namespace {

std::optional<std::string> Tz() {
    const char* v = std::getenv("TZ");
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void SetTz(const std::optional<std::string>& v) {
    if (v) ::setenv("TZ", v->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// Local calendar times of stamps across the year (both sides of summer time where there is one).
std::vector<std::string> LocalTimes() {
    std::vector<std::string> out;
    for (std::time_t t : {std::time_t{0}, std::time_t{1711000000}, std::time_t{1721000000}, std::time_t{1735000000}}) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[64];
        std::strftime(buf, sizeof buf, "%F %T %z", &tm);
        out.emplace_back(buf);
    }
    return out;
}

TEST(LocalTime, TheSystemZoneIsNamedAndShowsTheSameTimes) {
    const auto saved = Tz();
    SetTz(std::nullopt);
    const auto before = LocalTimes();
    PinLocalTimeZone();
    EXPECT_EQ(Tz(), std::optional<std::string>(":/etc/localtime"));
    EXPECT_EQ(LocalTimes(), before);
    SetTz(saved);
}

TEST(LocalTime, AZoneOfTheUsersOwnStays) {
    const auto saved = Tz();
    for (const char* zone : {"UTC", "Europe/Moscow", "", "<+05>-5"}) {
        SCOPED_TRACE(zone);
        SetTz(std::string(zone));
        const auto before = LocalTimes();
        PinLocalTimeZone();
        EXPECT_EQ(Tz(), std::optional<std::string>(zone));
        EXPECT_EQ(LocalTimes(), before);
    }
    SetTz(saved);
}

}  // namespace
}  // namespace eb
