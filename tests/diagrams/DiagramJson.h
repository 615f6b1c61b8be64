#pragma once

#include "diagrams/Diagram.h"

#include <QJsonObject>

// Our models as JSON, field by field, for the outside check's comparison with the peer.
QJsonObject diagramToJson(const corvantis::Diagram& diagram);
