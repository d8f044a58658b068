#pragma once
// Icon groups, each an .ico file of several sizes.

#include <QIcon>
#include <QImage>

#include <vector>

#include "platform/win_types.h"

class QByteArray;

// Every image of an icon file in stored order; empty when any image cannot
// be read.
std::vector<QImage> ParseIconImages(const QByteArray& ico);
// Every image of icon group `id` (128 or 129); empty when it cannot be read.
std::vector<QImage> LoadResIconImages(UINT id);
// The icon group as one QIcon with all its sizes; null when it cannot be read.
QIcon LoadResIcon(UINT id);
