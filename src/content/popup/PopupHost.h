#pragma once
// What the popups need from the window that owns them: the screens the description declares, the
// current screen, the window (for fixed positions in its coordinates), the book's settings and
// the command executor that takes every item command the popups do not handle themselves.
#include <string>
#include <vector>

#include "describe/folders.h"
#include "describe/records.h"

class QWidget;

namespace eb {

class SettingsStore;

class TPopupHost {
public:
    virtual ~TPopupHost() = default;
    virtual QWidget* MainWindow() = 0;
    virtual int CurrentScreen() const = 0;
    virtual const std::vector<RScreen>& Screens() const = 0;
    virtual const RFolders& Folders() const = 0;
    // None: favorites live in memory only.
    virtual SettingsStore* Settings() = 0;
    virtual void ExecuteCommand(const std::string& command, const std::string& sound, int index, int kind,
                                int silent) = 0;
};

}  // namespace eb
