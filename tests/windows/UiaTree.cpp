// Reads a Windows program's window through UI Automation, for the Windows client's tests under
// Wine: the accessibility tree is how the tests see the window, and the elements' rectangles are
// where they click (xdotool) to press a control the way a user does.
//   uia-tree.exe TITLE      prints one line per element: "depth|left,top,right,bottom|name"
// TITLE is the window's title; exit code 2: no such window, 3: no UI Automation.
// mingw-w64's headers lack the client interfaces: build with Wine's uiautomationclient.h.
#include <windows.h>

#include <ole2.h>
// The interface identifiers are defined here: mingw-w64 has no library with them.
#include <initguid.h>
#include <uiautomationclient.h>

#include <cstdio>
#include <string>

namespace {

std::wstring nameOf(IUIAutomationElement *element)
{
    BSTR name = nullptr;
    std::wstring text;
    if (SUCCEEDED(element->get_CurrentName(&name)) && name)
        text.assign(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

std::wstring rectangleOf(IUIAutomationElement *element)
{
    RECT r{};
    element->get_CurrentBoundingRectangle(&r);
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," +
           std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
}

void print(const std::wstring &text)
{
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
}

void walk(IUIAutomationTreeWalker *walker, IUIAutomationElement *element, int depth)
{
    // Names may hold line breaks; one element stays on one line.
    std::wstring name = nameOf(element);
    for (wchar_t &c : name)
        if (c == L'\n' || c == L'\r')
            c = L' ';
    print(std::to_wstring(depth) + L"|" + rectangleOf(element) + L"|" + name + L"\n");
    IUIAutomationElement *child = nullptr;
    walker->GetFirstChildElement(element, &child);
    while (child) {
        walk(walker, child, depth + 1);
        IUIAutomationElement *next = nullptr;
        walker->GetNextSiblingElement(child, &next);
        child->Release();
        child = next;
    }
}

std::wstring wide(const char *utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), size);
    text.resize(size - 1);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 1;
    HWND window = FindWindowW(nullptr, wide(argv[1]).c_str());
    if (!window)
        return 2;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IUIAutomation *automation = nullptr;
    IUIAutomationElement *root = nullptr;
    IUIAutomationTreeWalker *walker = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IUIAutomation, reinterpret_cast<void **>(&automation))) ||
        FAILED(automation->ElementFromHandle(window, &root)) || !root ||
        FAILED(automation->get_RawViewWalker(&walker)) || !walker)
        return 3;
    walk(walker, root, 0);
    std::fflush(stdout);
    return 0;
}
