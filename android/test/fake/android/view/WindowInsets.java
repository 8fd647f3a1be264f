package android.view;
public class WindowInsets {
    private final DisplayCutout cutout;
    public WindowInsets(DisplayCutout c) { cutout = c; }
    public DisplayCutout getDisplayCutout() { return cutout; }
}
