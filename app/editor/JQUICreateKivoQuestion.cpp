#include "app/editor/JQUICreateKivo.h"
namespace nPendra {
int32_t cJQUICreateKivo::AskToLeave() {
    return 3;
}
} // namespace nPendra
