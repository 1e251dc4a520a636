#pragma once

#include <QString>

// A traffic rate as the connected view shows it: whole bytes below a kilobyte, then kilo-, mega- and
// gigabytes (of 1024) with one decimal, written with a comma, below 100 and whole from there on, e.g.
// "512 Б/с", "1,5 КБ/с", "120 КБ/с", "2,4 МБ/с". A negative or unreadable rate reads as none.
QString rateLabel(double bytesPerSecond);
