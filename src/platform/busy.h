#pragma once
// The program's busy state: while on, the pointer is the hourglass and commands are ignored.
// Switching it off first lets pending events run, then restores the pointer.
namespace eb {

void SetBusyCursor(bool on);
bool IsBusy();

}  // namespace eb
