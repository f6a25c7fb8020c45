/*
 * Reads options from the KORU_OPTIONS text, taken from the environment on first use or set
 * directly, by finding "[name:" anywhere in it. Aliases are kept in a singly linked list of heap
 * copies matched by exact name. Strings are interned as heap copies indexed by a hash set of
 * views. Neither aliases nor interned copies are ever freed, so every pointer handed out stays
 * valid.
 */
#include "platform/options.h"

#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

struct OptionState {
    bool read = false;
    std::string text;
};

OptionState g_options;

const std::string& option_text()
{
    if (!g_options.read) {
        const char* env = getenv("KORU_OPTIONS");
        g_options.text = env ? env : "";
        g_options.read = true;
    }
    return g_options.text;
}

// The text right after "[name:", or null when the option is absent.
const char* find_option(const char* name)
{
    char pattern[64];
    // Names are cut at 60 characters, and the first "[name:" in the text wins wherever it stands.
    snprintf(pattern, sizeof pattern, "[%.60s:", name);
    const std::string& text = option_text();
    size_t at = text.find(pattern);
    if (at == std::string::npos)
        return nullptr;
    return text.c_str() + at + strlen(pattern);
}

struct Alias {
    Alias* next;
    char* name;
    char* target;
};

Alias* g_aliases = nullptr;

// Interned strings: stable heap copies looked up through a hash set of views.
std::unordered_set<std::string_view>* g_interned = nullptr;

}  // namespace

bool koru_option_bool(const char* name, bool fallback)
{
    const char* value = find_option(name);
    if (!value)
        return fallback;
    // The ']' must follow at once, so "[threaded:yes ]" logs and gives the default.
    if (strncmp(value, "yes]", 4) == 0 || strncmp(value, "on]", 3) == 0)
        return true;
    if (strncmp(value, "no]", 3) == 0 || strncmp(value, "off]", 4) == 0)
        return false;
    koru_log("unrecognized setting for %s\n", name);
    return fallback;
}

int koru_option_int(const char* name, int fallback)
{
    const char* value = find_option(name);
    if (!value)
        return fallback;
    const char* p = value;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9') {
        koru_log("unrecognized setting for %s\n", name);
        return fallback;
    }
    // Digits stop adding once n reaches 0x7FFFFFFF, and the result is clamped there: "99999999999"
    // gives 2147483647, and with a minus sign -2147483647. Text after the digits is ignored, so
    // "[x:12ms]" gives 12.
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (n < 0x7FFFFFFFLL)
            n = n * 10 + (*p - '0');
    if (n > 0x7FFFFFFFLL)
        n = 0x7FFFFFFFLL;
    return int(negative ? -n : n);
}

void koru_options_set(const char* text)
{
    // A null text clears the read flag, so the next lookup reads KORU_OPTIONS from the environment
    // again.
    g_options.read = text != nullptr;
    g_options.text = text ? text : "";
}

bool koru_add_alias(const char* name, const char* target)
{
    for (Alias* a = g_aliases; a; a = a->next) {
        if (strcmp(a->name, name) == 0) {
            koru_log("Second alias for '%s' ('%s') ignored\n", name, target);
            return false;
        }
    }
    Alias* a = static_cast<Alias*>(malloc(sizeof(Alias)));
    char* name_copy = strdup(name);
    char* target_copy = strdup(target);
    if (!a || !name_copy || !target_copy) {
        free(a);
        free(name_copy);
        free(target_copy);
        koru_log("Can't alias %s to %s -- out of memory\n", name, target);
        return false;
    }
    *a = Alias{g_aliases, name_copy, target_copy};
    g_aliases = a;
    return true;
}

const char* koru_resolve_alias(const char* name)
{
    for (Alias* a = g_aliases; a; a = a->next)
        if (strcmp(a->name, name) == 0)
            return a->target;
    return name;
}

const char* koru_intern(const char* text)
{
    if (!g_interned)
        g_interned = new std::unordered_set<std::string_view>;
    // Lookup compares contents. On a miss the text is stored as a strdup copy whose view stays
    // valid because the copy is never freed.
    auto found = g_interned->find(text);
    if (found != g_interned->end())
        return found->data();
    char* copy = strdup(text);
    if (!copy)
        return nullptr;
    g_interned->insert(std::string_view(copy));
    return copy;
}
