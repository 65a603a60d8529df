#include "app/core/application/JQUIController.h"

namespace nPendra {

int32_t cJQUIController::AskQuitQuestion() {
    return 1;
}

} // namespace nPendra
