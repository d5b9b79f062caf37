#pragma once
// Translation by text domain. Templates hold the placeholders @1..@9, each replaced by its
// value; a catalogue maps a domain's templates to their text in other languages, and the
// English template is the fallback.
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessera {

class TranslationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Replaces @1..@9 with values[0..8]; "@" not followed by 1..9, and a placeholder without a
// value, stay as written. Throws TranslationError when there are more values than distinct
// placeholders in `tmpl`.
std::string fill_template(std::string_view tmpl, const std::vector<std::string_view>& values);
// Number of distinct placeholders @1..@9 in a template.
int count_placeholders(std::string_view tmpl);

class TranslationCatalogue {
  public:
    void add(std::string_view lang, std::string_view domain, std::string_view source,
             std::string_view target);
    // The target text of `source`, or nullptr when the catalogue has none.
    const std::string* find(std::string_view lang, std::string_view domain,
                            std::string_view source) const;
    // The template in `lang` (English when not catalogued) with the values filled in. The value
    // count is checked against the English template.
    std::string translate(std::string_view lang, std::string_view domain, std::string_view tmpl,
                          std::initializer_list<std::string_view> values = {}) const;
    std::string translate(std::string_view lang, std::string_view domain, std::string_view tmpl,
                          const std::vector<std::string_view>& values) const;

  private:
    // key: lang + '\n' + domain
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> texts_;
};

// A package's translator: fills templates of one text domain. Without a language it gives the
// English text; translate_to gives the text in a language of the catalogue it was given.
class Translator {
  public:
    explicit Translator(std::string domain, const TranslationCatalogue* catalogue = nullptr)
        : domain_(std::move(domain)), catalogue_(catalogue) {}

    const std::string& domain() const { return domain_; }

    std::string operator()(std::string_view tmpl,
                           std::initializer_list<std::string_view> args = {}) const;
    std::string operator()(std::string_view tmpl, const std::vector<std::string_view>& args) const;
    std::string translate_to(std::string_view lang, std::string_view tmpl,
                             std::initializer_list<std::string_view> args = {}) const;

  private:
    std::string domain_;
    const TranslationCatalogue* catalogue_;
};

}  // namespace tessera
