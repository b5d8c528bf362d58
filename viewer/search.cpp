#include "viewer/search.h"

#include <cstdint>
#include <cstring>

#include "viewer/page.h"

namespace Leaflo {

Pattern pattern{};

void Search(bool again) {
  Pattern s{};
  Line* p = nullptr;
  if (again) {
    s = pattern;
    // An empty list has top on tail, which has no following record.
    p = top == tail ? tail : top->next;
  } else {
    Ask(s, "Search for:");
    s.back() = '\0';
    p = head->next;
  }
  std::int16_t k = p->start;
  auto n = static_cast<std::int16_t>(strnlen(s.data(), s.size() - 1));
  if (n > 0) {
    pattern = s;
    const Buffer& b = *buf;
    while (p != tail) {
      if (k + n > p->limit) {
        p = p->next;
        k = p->start;
      } else if (std::memcmp(&b[static_cast<std::size_t>(k)], s.data(),
                             static_cast<std::size_t>(n)) == 0) {
        top = p;
        break;
      } else {
        ++k;
      }
    }
  }
  ShowPage();
}

}  // namespace Leaflo
