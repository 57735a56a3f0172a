#include "engine/services/ad_mediation_service.h"

// Until the canvas is there, ads run their course without being drawn.
std::unique_ptr<AdPresentation> CreateAdPresentation() { return nullptr; }
