#pragma once
// Windows on the X server's default visual take its default colormap.
//
// Qt's X11 platform gives every window a colormap it creates for the visual, even when that is
// the screen's own visual. The pixels are the same, but whatever reads the screen through the
// windows' colormaps (xwd -root and the tools built the same way) then takes each of our windows
// for a region of a visual of its own, and composes a window of ours that overlaps another one of
// ours as black. With the default colormap our windows reach the server as any X client's do.
class QCoreApplication;

namespace eb {

// Watches the windows the application creates from now on; nothing outside the X11 platform.
void UseDefaultColormapForWindows(QCoreApplication& app);

}  // namespace eb
