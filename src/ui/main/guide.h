#pragma once
// The short user guide shown by "Справка → Руководство".

#include <QString>

QString userGuideHtml();
