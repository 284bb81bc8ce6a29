#pragma once
// The local time zone, read once per run.
namespace eb {

// With TZ unset the C library looks at /etc/localtime again on every conversion of a calendar
// time to a time stamp (mktime: a stat per call, per entry of an archive that is listed). Naming
// the system's zone file in TZ reads it once; a TZ of the user's own is left as it is. Call it
// before any thread starts (the environment is changed); the copies of the program that this one
// starts inherit it.
void PinLocalTimeZone();

}  // namespace eb
