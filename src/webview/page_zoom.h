#pragma once

#include <QString>

// A page's zoom: the steps a browser takes, and each book's zoom kept across
// runs in "book-zoom.ini" of the data folder. A book is known there by a
// SHA-256 digest of its address, never the address itself; sign-out forgets them.
namespace PageZoom {

// The factor `steps` steps away from current (0: back to 100 %), between 50 % and 300 %.
double stepped(double current, int steps);
// The zoom the page at this address was left at; 1 when none.
double remembered(const QString &address);
void remember(const QString &address, double factor);
// Forgets every book's zoom (sign-out).
void forgetAll();
// "book-zoom.ini" in the data folder; empty when there is none.
QString file();

} // namespace PageZoom
