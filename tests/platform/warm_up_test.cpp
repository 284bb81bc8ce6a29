#include "platform/warm_up.h"

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

namespace eb {
namespace {

QImage Caption() {
  QImage img(240, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(QFont(QStringLiteral("Liberation Sans"), 14, QFont::Bold));
  p.setPen(Qt::black);
  p.drawText(6, 30, QStringLiteral("Читать Abc"));
  return img;
}

// The GUI thread draws while the warmer reads the same font database: the text comes out as it
// does once the warming is over, and text is really there.
TEST(StartupWarmer, TextDrawnWhileItWarmsIsTheTextDrawnAfterwards) {
  QImage during;
  {
    const FontConfigurationLoader configuration;
    StartupWarmer warmer(&configuration);
    during = Caption();
    warmer.Wait();
    EXPECT_EQ(Caption(), during);
  }
  QImage blank(during.size(), during.format());
  blank.fill(Qt::white);
  EXPECT_NE(during, blank);
  EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// Dropped at once (a second copy of a book ends right away): its end waits for its threads,
// which must not outlive the application's font database; a second warmer may follow.
TEST(StartupWarmer, ItsEndWaitsForItsThreads) {
  for (int i = 0; i < 3; ++i) StartupWarmer warmer;
  // The warmer may outlive its loader, and a loader may go before its thread is done.
  auto configuration = std::make_unique<FontConfigurationLoader>();
  StartupWarmer again(configuration.get());
  configuration.reset();
  FontConfigurationLoader().Wait();
  again.Wait();
  again.Wait();
}

}  // namespace
}  // namespace eb
