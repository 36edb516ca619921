// The program's pictures, drawn at start-up: the eight lamps of the ResultList, the ten images
// of the toolbar strip, the web-site button's picture and the window icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tarvelin::art {

inline constexpr int kLampSize = 16;
inline constexpr int kToolbarImageSize = 28;
inline constexpr int kToolbarImageCount = 10;  // the last one is empty and never used
inline constexpr int kWebSiteWidth = 64;
inline constexpr int kWebSiteHeight = 28;

// Lamp for icon index 0..7 (a null icon for anything else).
QIcon lamp(int index);
// Image 0..9 of the toolbar strip, 28 x 28, showing its caption.
QPixmap toolbarImage(int index);
// Caption drawn on a toolbar image ("Link test", "Trace route", ...; empty for image 9).
QString toolbarCaption(int index);
// The web-site button: the game's name over the word HomePage, 64 x 28.
QPixmap webSiteImage();
// The window icon: the installed menu icon's pictures, 16 to 256 pixels.
QIcon windowIcon();

}  // namespace tarvelin::art
