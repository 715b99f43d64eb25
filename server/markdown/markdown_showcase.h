// The built-in markdown sample: one document that touches every feature the renderer has, from
// headings to callouts and web images, so a person can see them all at once.
#pragma once

#include <QString>

QString markdownShowcase();
