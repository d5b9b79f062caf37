/*
 * Fills numbered templates and looks up their text in other languages. Filling first checks the
 * number of values against the English template, then substitutes them into that template or into
 * the catalogued target. The catalogue is keyed by language and domain together, then by the
 * English source text. Translator binds one domain to an optional catalogue and fills the English
 * text when it has none.
 */
#include "engine/core/translate.h"

namespace tessera {

// The seen flags count a repeated placeholder once, so "@1 of @1" gives 1. Writing the bound as i
// + 1 < size keeps an empty template from wrapping below zero.
int count_placeholders(std::string_view tmpl) {
    bool seen[10] = {};
    int n = 0;
    for (size_t i = 0; i + 1 < tmpl.size(); ++i) {
        if (tmpl[i] != '@') continue;
        char d = tmpl[i + 1];
        if (d >= '1' && d <= '9') {
            if (!seen[d - '0']) ++n;
            seen[d - '0'] = true;
            ++i;
        }
    }
    return n;
}

namespace {

// One pass over the template: inserted values are not scanned again, so a value holding "@1" comes
// out as written.
std::string substitute(std::string_view tmpl, const std::vector<std::string_view>& values) {
    std::string out;
    out.reserve(tmpl.size());
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c == '@' && i + 1 < tmpl.size() && tmpl[i + 1] >= '1' && tmpl[i + 1] <= '9') {
            size_t index = static_cast<size_t>(tmpl[i + 1] - '1');
            if (index < values.size())
                out += values[index];
            else
                out.append(tmpl.substr(i, 2));
            // Steps over the digit, which would otherwise be copied as plain text in the next
            // round.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

void check_count(std::string_view tmpl, size_t values) {
    int n = count_placeholders(tmpl);
    if (values > static_cast<size_t>(n))
        throw TranslationError("template \"" + std::string(tmpl) + "\" has " + std::to_string(n) +
                               " placeholder(s) but was given " + std::to_string(values) +
                               " value(s)");
}

// The separator keeps pairs apart: without it "ab" + "c" and "a" + "bc" would share a key.
std::string catalogue_key(std::string_view lang, std::string_view domain) {
    std::string key(lang);
    key += '\n';
    key += domain;
    return key;
}

}  // namespace

std::string fill_template(std::string_view tmpl, const std::vector<std::string_view>& values) {
    check_count(tmpl, values.size());
    return substitute(tmpl, values);
}

void TranslationCatalogue::add(std::string_view lang, std::string_view domain,
                               std::string_view source, std::string_view target) {
    texts_[catalogue_key(lang, domain)].insert_or_assign(std::string(source), std::string(target));
}

// The pointer aims at the map's own string. Adding other entries does not move it, but adding the
// same source again changes the text behind it.
const std::string* TranslationCatalogue::find(std::string_view lang, std::string_view domain,
                                              std::string_view source) const {
    auto d = texts_.find(catalogue_key(lang, domain));
    if (d == texts_.end()) return nullptr;
    auto t = d->second.find(source);
    return t == d->second.end() ? nullptr : &t->second;
}

std::string TranslationCatalogue::translate(std::string_view lang, std::string_view domain,
                                            std::string_view tmpl,
                                            std::initializer_list<std::string_view> values) const {
    return translate(lang, domain, tmpl, std::vector<std::string_view>(values));
}

std::string TranslationCatalogue::translate(std::string_view lang, std::string_view domain,
                                            std::string_view tmpl,
                                            const std::vector<std::string_view>& values) const {
    // Because the English template is counted, a target may reorder or omit placeholders without
    // an error: "@1 of @2" with 3 and 7 and the target "@2/@1" gives "7/3".
    check_count(tmpl, values.size());
    const std::string* target = find(lang, domain, tmpl);
    // An empty target means "not translated yet".
    return substitute(target && !target->empty() ? std::string_view(*target) : tmpl, values);
}

std::string Translator::operator()(std::string_view tmpl,
                                   std::initializer_list<std::string_view> args) const {
    return fill_template(tmpl, std::vector<std::string_view>(args));
}

std::string Translator::operator()(std::string_view tmpl,
                                   const std::vector<std::string_view>& args) const {
    return fill_template(tmpl, args);
}

std::string Translator::translate_to(std::string_view lang, std::string_view tmpl,
                                     std::initializer_list<std::string_view> args) const {
    if (!catalogue_) return fill_template(tmpl, std::vector<std::string_view>(args));
    return catalogue_->translate(lang, domain_, tmpl, args);
}

}  // namespace tessera
