#include "search_texts.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>

#include "synthetic_cards.h"

namespace qb::bench {
namespace {

constexpr double kTargetShare = 0.01;
constexpr std::size_t kLongestInside = 8;  // longest text tried for "contains"

struct Kind {
  std::uint8_t kind, position;
};

// The application's scan for each member's search: names begin with the text (match from
// character 1), notes and address line 1 contain it, the others are prefix scans.
Kind KindOf(CardIndex index) {
  switch (index) {
    case CardIndex::LName:
    case CardIndex::FName: return {1, 1};
    case CardIndex::Notes:
    case CardIndex::Addr1: return {1, 0};
    default: return {0, 0};
  }
}

std::string_view TextOf(std::span<const std::uint8_t> key) {
  std::size_t n = std::min<std::size_t>(key[0], key.size() - 1);
  return {reinterpret_cast<const char*>(key.data() + 1), n};
}

}  // namespace

std::vector<SearchCase> ChooseSearchTexts(std::uint64_t seed, int sample_cards) {
  std::map<CardIndex, std::unordered_map<std::string, int>> counts;
  SyntheticCardStream stream(seed);
  std::vector<std::string_view> texts;
  for (int i = 0; i < sample_cards; ++i) {
    CardRecord card = stream.Next();
    for (CardIndex index : kTextOrder) {
      std::string_view value = TextOf(KeyOf(card, index));
      texts.clear();
      if (KindOf(index).kind == 0 || KindOf(index).position == 1) {
        for (std::size_t n = 1; n <= value.size(); ++n) texts.emplace_back(value.substr(0, n));
      } else {
        for (std::size_t at = 0; at < value.size(); ++at)
          for (std::size_t n = 1; n <= kLongestInside && at + n <= value.size(); ++n)
            texts.emplace_back(value.substr(at, n));
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
      }
      auto& of_index = counts[index];
      for (std::string_view t : texts) ++of_index[std::string(t)];
    }
  }
  std::vector<SearchCase> cases;
  for (CardIndex index : kTextOrder) {
    Kind k = KindOf(index);
    SearchCase best{index, k.kind, k.position, "", 0.0};
    double best_distance = INFINITY;
    // Between equally good texts the shorter, then the first in byte order: the same choice
    // on every run.
    for (const auto& [text, n] : counts[index]) {
      double share = static_cast<double>(n) / std::max(sample_cards, 1);
      double distance = std::fabs(std::log(share / kTargetShare));
      bool tie = std::fabs(distance - best_distance) <= 1e-12;
      if (distance < best_distance - 1e-12 ||
          (tie && (text.size() < best.text.size() || (text.size() == best.text.size() && text < best.text)))) {
        best_distance = distance;
        best.text = text;
        best.sample_share = share;
      }
    }
    cases.push_back(best);
  }
  return cases;
}

}  // namespace qb::bench
