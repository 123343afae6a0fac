package com.vek.qortravel.desktop;

import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import com.google.gson.JsonPrimitive;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * One reading of the settings file. The file is read again for every query
 * that needs it (they are rare: start-up, before network work, when scanning
 * opens), so a changed file takes effect without a restart. Every value is
 * read through a type-checked getter that falls back to its default, so a
 * missing or malformed file leaves the desktop "ready, granted, online".
 */
public final class Settings {
    public static final String PROPERTY = "qortravel.settings";
    public static final String ENVIRONMENT = "QORTRAVEL_SETTINGS";

    private final Path path;
    private final JsonObject root;
    private final JsonObject platform;

    private Settings(Path path, JsonObject root) {
        this.path = path;
        this.root = root;
        JsonElement section = root.get("platform");
        this.platform = section != null && section.isJsonObject() ? section.getAsJsonObject() : new JsonObject();
    }

    /** The system property, else the environment, else config/settings.json of the working directory. */
    public static Path path() {
        String value = System.getProperty(PROPERTY);
        if (value == null || value.isEmpty()) value = System.getenv(ENVIRONMENT);
        if (value == null || value.isEmpty()) value = "config/settings.json";
        return Paths.get(value).toAbsolutePath();
    }

    public static Settings load() {
        Path file = path();
        JsonObject root = new JsonObject();
        try {
            JsonElement parsed = JsonParser.parseString(Files.readString(file, StandardCharsets.UTF_8));
            if (parsed.isJsonObject()) root = parsed.getAsJsonObject();
        } catch (IOException | RuntimeException e) {
            // Gson reports malformed text with runtime exceptions; either way the defaults apply.
        }
        return new Settings(file, root);
    }

    public String string(String key, String fallback) {
        return textOf(root.get(key), fallback);
    }

    public String platformString(String key, String fallback) {
        return textOf(platform.get(key), fallback);
    }

    public int platformInt(String key, int fallback) {
        JsonElement value = platform.get(key);
        if (value == null || !value.isJsonPrimitive() || !((JsonPrimitive) value).isNumber()) return fallback;
        try {
            return value.getAsBigDecimal().intValueExact();
        } catch (ArithmeticException | NumberFormatException e) {
            return fallback;
        }
    }

    public double platformDouble(String key, double fallback) {
        JsonElement value = platform.get(key);
        if (value == null || !value.isJsonPrimitive() || !((JsonPrimitive) value).isNumber()) return fallback;
        double number = value.getAsDouble();
        return Double.isFinite(number) ? number : fallback;
    }

    public boolean platformBool(String key, boolean fallback) {
        JsonElement value = platform.get(key);
        if (value == null || !value.isJsonPrimitive() || !((JsonPrimitive) value).isBoolean()) return fallback;
        return value.getAsBoolean();
    }

    /**
     * A path setting of the platform section; a relative path is taken from the
     * directory of the settings file, so a settings file and the scenarios
     * beside it can be moved together. Null when the setting is empty.
     */
    public Path platformPath(String key) {
        String value = platformString(key, "");
        if (value.isEmpty()) return null;
        Path given = Paths.get(value);
        if (given.isAbsolute()) return given;
        Path base = path.getParent();
        return base == null ? given.toAbsolutePath() : base.resolve(given);
    }

    private static String textOf(JsonElement value, String fallback) {
        if (value == null || !value.isJsonPrimitive() || !((JsonPrimitive) value).isString()) return fallback;
        return value.getAsString();
    }
}
